/* A library that needs one that is never there. */
int hux_stub_missing(void);

int hux_stub_unloadable(void)
{
    return hux_stub_missing();
}
