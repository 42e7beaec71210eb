/* No function of Qt: only a library of that name with another symbol version. */
int camera_check_fake_qt(void) { return 1; }
