// Keeps the view library non-empty before the first C++ view-model arrives.
namespace gs_views {
int anchor() {
    return 0;
}
}  // namespace gs_views
