// A module that loads, and is no injection test.

extern "C" [[gnu::visibility("default")]] int someOtherEntry()
{
    return 0;
}
