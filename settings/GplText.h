// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vellicor::gplText
{
/** The GNU General Public License version 3 as the build machine's
    /usr/share/common-licenses/GPL-3 (Debian's base-files) has it, byte for byte. */
extern const unsigned char data[];
extern const int size;
} // namespace vellicor::gplText
