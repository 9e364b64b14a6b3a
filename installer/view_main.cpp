// tolvar-view: shows a text file page by page on the terminal.
int main() { return 0; }
