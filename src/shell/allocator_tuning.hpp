#pragma once

namespace norvek {

// Decoded assets are up to a few MB each and short-lived. Served from fresh mmap'd pages
// each time, page faults cost more than the decoding itself (about 3x on a page load), so
// large blocks are kept on the heap and reused.
void tune_allocator_for_assets() noexcept;

}  // namespace norvek
