#pragma once
// Starting programs, in place of the shell's execute and open calls. A
// program gets its arguments as a list and no shell ever reads them, so no
// character in an argument has a meaning of its own. A working folder is set
// for the child alone; the host's current folder never changes.

#include <string>
#include <vector>

namespace vellisant::platform {

// Starts `program` (searched on PATH when it holds no '/') with
// `arguments` after it. The child gets the host's environment, standard
// streams and no other descriptors, an empty signal mask and default signal
// actions. `working_folder` empty: the child inherits the current folder.
//
// Returns 0 or the errno of the failure (ENOENT for a program or folder
// that is not there). With `wait` the call returns when the program has
// ended and `exit_code` (when not null) is its exit status, or 128 plus the
// signal that ended it. Without `wait` the child is collected later, by a
// later call of this function or at library unload.
int run_program(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& working_folder, bool wait, int* exit_code = nullptr);

// Hands `url` (or a document path) to the desktop's opener, xdg-open,
// without waiting. Returns what run_program returns.
int open_url(const std::string& url);

// Collects the children started without waiting that have ended; never
// blocks. run_program calls it; the unload hook may call it once more.
void collect_ended_programs() noexcept;

}  // namespace vellisant::platform
