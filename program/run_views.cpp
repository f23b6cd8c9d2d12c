/*
 * Sizes the capture to what the request asks for, then passes it to the sink after the walk; a
 * null capture means nothing was asked for, and nothing is handed over.
 */
#include "program/run_views.hpp"

namespace program {

std::unique_ptr<format::RecordCapture> capture_for(const ViewRequest &request, const format::ImageWindow &window) {
    using Keep = format::RecordCapture::Keep;
    // Tested before the flags, so a sink gets everything kept even when both are false.
    if (request.sink) return std::make_unique<format::RecordCapture>(Keep{true, true, true}, window);
    if (!request.changes && !request.map) return nullptr;
    return std::make_unique<format::RecordCapture>(Keep{request.changes, request.map}, window);
}

void hand_to_sink(const ViewRequest &request, const format::RecordFindings &findings,
                  const format::RecordCapture *capture, const format::Image *image) {
    if (request.sink && capture) (*request.sink)(findings, *capture, image);
}

} // namespace program
