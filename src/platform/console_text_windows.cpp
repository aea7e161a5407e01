#include "platform/console_text.h"

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace quillix {

namespace {

// The console's own output code page, given back when the program ends: the
// console is the shell's, which may show its own text in that code page.
UINT console_code_page = 0;

void restore_console_code_page()
{
    std::fflush(stdout);
    std::fflush(stderr);
    ::SetConsoleOutputCP(console_code_page);
}

bool is_console(DWORD which)
{
    DWORD mode = 0;
    const HANDLE handle = ::GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

}  // namespace

void use_utf8_standard_streams()
{
    // Binary mode: a line end is written as the LF it is, and read with its
    // CR (which the line reader drops); Ctrl+Z is a character like others.
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    // cmd.exe and PowerShell show what the program writes in the console's
    // code page; UTF-8 shows Chinese whatever the system's code page is.
    // Bytes that go to a file or a pipe are left as they are.
    if (is_console(STD_OUTPUT_HANDLE) || is_console(STD_ERROR_HANDLE)) {
        const UINT own = ::GetConsoleOutputCP();
        if (own != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
            console_code_page = own;
            std::atexit(restore_console_code_page);
        }
    }
}

}  // namespace quillix
