// Does no work; reaching the end of main returns 0, so running it reports success.
int main() {}
