/* A shared object that stands for a system library and has none of its
   functions. */
int hux_x11_test_empty_library;
