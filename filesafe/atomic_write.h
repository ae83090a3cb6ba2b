// Writing a file whole or not at all: readers of the file, and a crash at
// any moment, see either the old file or the new one, never a part.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#pragma GCC visibility push(hidden)

namespace filesafe {

// Writes the content to a new temporary file in the folder of the file it
// replaces, syncs it, renames it over that file and syncs the folder.
//  - The temporary file is created exclusively, never through a link planted
//    at its name.
//  - A symbolic link at `path` stays a link: the file it leads to (through
//    chained links; a missing one by its name) is the one replaced.
//  - The replaced file's mode is kept; a new file gets 0666 less the umask.
//  - What killed saves of the same file left beside it (their temporary
//    files, a minute old and locked by no running save) is removed first.
//  - A device or a pipe at `path` is written in place, as it cannot be
//    replaced; a folder is refused.
//  - `write` gets the temporary file's descriptor and writes the content, in
//    pieces as it likes (write_all helps); false, with errno set when there is
//    a reason, when it could not.
// False, with the message "PATH: cannot save: REASON", when anything fails;
// the temporary file is removed then and the old file left as it was. (Once
// renamed, a failed folder sync is reported as "PATH: saved, but the folder
// could not be synced: REASON".)
bool write_file_atomically(const std::string &path, const std::function<bool(int fd)> &write, std::string &error);
// The same with the whole content at hand.
bool write_file_atomically(const std::string &path, std::string_view content, std::string &error);

// Writes all of `data` to the descriptor, through short and interrupted
// writes; false, with errno set, when a write fails.
bool write_all(int fd, std::string_view data);

}  // namespace filesafe

#pragma GCC visibility pop
