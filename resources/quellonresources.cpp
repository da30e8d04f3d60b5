// The library's content is the compiled-in resource data that qt_add_resources attaches to it
// (see CMakeLists.txt); a static library needs one source of its own whatever the build's
// automoc setting, and this is it.
