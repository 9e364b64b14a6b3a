// proctime-empty: a program that does nothing, linked as tolvar-index is, so
// that a timing shows what starting and ending such a program costs.
int main() { return 0; }
