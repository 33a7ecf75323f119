/* A library whose functions exist only under names with a leading
   underscore. */
#define LONG_NAME \
    _hux_probe_with_a_name_long_enough_to_need_a_heap_copy_for_the_underscored_lookup_0123456789_0123456789_0123456789_abcdefghijklmnopqrst

int _hux_probe(void)
{
    return 42;
}

int LONG_NAME(void)
{
    return 43;
}
