// Stands in for a library whose sources have not landed yet, so that the build's shape is
// fixed from the start.
namespace vx {
int empty_library_placeholder() { return 0; }
}  // namespace vx
