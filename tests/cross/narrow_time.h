/* Forced in front of every source by narrow_time_test.sh: a C library that
   ignores _TIME_BITS, as glibc before 2.34 does, gives a 32-bit target a
   32-bit time_t. */
#undef _TIME_BITS
