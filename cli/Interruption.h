#pragma once

namespace vellicor
{

/** Ctrl-C (SIGINT) and SIGTERM as a request to cancel the running command
    cleanly instead of killing the process mid-write. */
class Interruption
{
public:
    /** Installs the handlers. Also ignores SIGXFSZ, so writing past a file
        size limit fails as a write error the tool reports instead of killing it. */
    static void install();

    static bool isRequested() noexcept;
};

} // namespace vellicor
