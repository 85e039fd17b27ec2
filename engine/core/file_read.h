// Opening a file for reading only when it is a regular file: a FIFO, a socket or a device given
// where a file is expected must not block the reader or be read without end.
#pragma once

// The path's file must be a regular one (looked at before it is opened, and again once open);
// then it is opened read-only and close-on-exec. The descriptor, or -1 with errno set (EINVAL
// for a file that is not a regular one).
int File_OpenRegular(const char* path);
// Whether the path names a regular file (links followed).
bool File_IsRegular(const char* path);
