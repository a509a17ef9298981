// A plain shared library for the tests: one function, none of the entry
// points of a component library.

extern "C" __attribute__((visibility("default"))) int PlainAnswer()
{
    return 42;
}
