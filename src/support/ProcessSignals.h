#pragma once
// The signals both programs set up before anything else, in one place so that they cannot differ.

// A write past the file-size limit (ulimit -f) then fails with EFBIG, which the writer reports and
// survives, instead of SIGXFSZ ending the program with the user's text unsaved. A closed pipe
// keeps the Unix way: SIGPIPE as the parent left it, so that `| head` ends a run silently.
void SetUpProcessSignals();
