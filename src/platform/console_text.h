#pragma once

// The standard streams of a command-line program as UTF-8 bytes, the same on
// every system: Unix passes bytes through as they are, while Windows turns
// line ends into CRLF, reads Ctrl+Z as the end of the input, and has its
// console show bytes in a code page of its own (936 on Chinese Windows).

namespace quillix {

// Makes standard input, output and error pass bytes unchanged, and a console
// that shows them read them as UTF-8 until the program ends (when the
// console gets back its own code page). Called once, before anything is read
// or written.
void use_utf8_standard_streams();

}  // namespace quillix
