#include "tests/support/run_program.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

namespace {

using namespace test_support;

// The committed sample must stay what the generator makes, or the demo and
// the documentation drift from the code that claims to have made them.
TEST(Sample, CommittedFileIsTheGeneratorsOutput) {
    EXPECT_EQ(read_file(join(join(PROJECT_SOURCE_DIR, "samples"), "sample.sb7")), generator::sample_records());
}

} // namespace
