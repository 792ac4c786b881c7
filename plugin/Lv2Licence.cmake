# SPDX-License-Identifier: GPL-3.0-or-later
# Adds the plugin's licence to the LV2 description that JUCE's helper has just
# written (TTL, the bundle's dsp.ttl): JUCE writes no doap:license.
# Run with -DTTL=... -DURI=... -DLICENCE=...
file(READ "${TTL}" description)

if(NOT description MATCHES "doap:license")
    file(APPEND "${TTL}" "<${URI}>\n\tdoap:license <${LICENCE}> .\n")
endif()
