# Run after the framework has written the LV2 bundle's dsp.ttl (cmake -DTTL_FILE=... -P).
# With no maker web address or e-mail address the framework writes them as empty links, `<>`,
# which hosts resolve to the file itself and show as the maker's "homepage" and "e-mail".
# The two statements are left out instead.
file(READ "${TTL_FILE}" turtle)
string(REGEX REPLACE "\tfoaf:(homepage|mbox) <> ;\n" "" cleaned "${turtle}")
if(NOT cleaned STREQUAL turtle)
    file(WRITE "${TTL_FILE}" "${cleaned}")
endif()
