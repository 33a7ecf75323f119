/* Only linked against: the stubs that need it cannot be opened where it
   is not. */
int hux_stub_missing(void)
{
    return 0;
}
