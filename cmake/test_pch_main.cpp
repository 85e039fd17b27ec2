// The program that precompiles the test bodies' headers once for every test program (see
// kilnary_test_bodies_build_lean); it is never run.
int main() { return 0; }
