// A library that loads but lacks the diagnosis export.
extern "C" __attribute__((visibility("default"))) int OrvixSomethingElse()
{
    return 1;
}
