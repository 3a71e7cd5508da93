// The target that compiles a precompiled header for the targets that share it.
int main() { return 0; }
