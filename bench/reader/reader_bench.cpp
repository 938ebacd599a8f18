// Exits at once with status 0, measuring nothing and reading no arguments.
int main() {}
