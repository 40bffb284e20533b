// A module for the tests to load.

extern "C" __attribute__((visibility("default"))) int SampleAnswer()
{
    return 42;
}
