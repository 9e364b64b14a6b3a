// tolvar-install: installs tolvar from its disk set into a folder of the
// user's choice.
int main() { return 0; }
