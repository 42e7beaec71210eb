// Qt's offscreen platform never frees the screen it makes in QApplication's start-up; Qt is
// built without frame pointers, so those records carry only their innermost Qt frame. The
// leak checker ignores exactly these records for this test program.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libqoffscreen.so\n"
           "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n"
           "leak:QObject::QObject\n";
}
