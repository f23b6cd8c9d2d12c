#pragma once
// What a run asked to see of its walk after its own lines, and who else
// sees it: the capture its walk keeps for that, and the hand-over to a
// caller that draws the views itself. report/record_views words them.
#include "format/record_changes.hpp"

#include <functional>
#include <memory>

namespace program {

// A caller that draws the views itself, as the page does: it is handed
// the run's own findings, a capture that kept everything, and the image
// whose lost edits the map marks (null where the run shows none), where
// the run shows its views, whatever it shows on standard output.
using ViewSink = std::function<void(const format::RecordFindings &findings, const format::RecordCapture &capture,
                                    const format::Image *image)>;

struct ViewRequest {
    bool changes = false;
    bool map = false;
    const ViewSink *sink = nullptr;
};

// The capture a walk over `window` needs for `request`; null when it asks
// for nothing, so that the walk keeps nothing.
std::unique_ptr<format::RecordCapture> capture_for(const ViewRequest &request,
                                                   const format::ImageWindow &window = {});

// What the run shows in its views, handed to the request's sink, if it
// has one.
void hand_to_sink(const ViewRequest &request, const format::RecordFindings &findings,
                  const format::RecordCapture *capture, const format::Image *image);

} // namespace program
