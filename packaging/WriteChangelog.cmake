# Writes a package's changelog.gz at install time: its version, the commit it was built from.
# Set by the caller: MOVEXA_CHANGELOG_PACKAGE, MOVEXA_VERSION_FILE, MOVEXA_CHANGELOG_DIR.
include("${MOVEXA_VERSION_FILE}")
if(MOVEXA_VERSION_COMMIT)
    set(entry "Built from the repository at commit ${MOVEXA_VERSION_COMMIT}.")
else()
    set(entry "Built from the sources of version ${MOVEXA_VERSION_TEXT}.")
endif()
file(MAKE_DIRECTORY "${MOVEXA_CHANGELOG_DIR}")
set(changelog "${MOVEXA_CHANGELOG_DIR}/changelog")
file(WRITE "${changelog}"
     "${MOVEXA_CHANGELOG_PACKAGE} (${MOVEXA_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
     "  * ${entry}\n\n"
     " -- Tervolt <podpora@tervolt.cz>  ${MOVEXA_VERSION_DATE}\n")
# gzip -n: no name or time stamp in the file, the same bytes for the same version.
execute_process(COMMAND gzip -9nf "${changelog}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot compress ${changelog}")
endif()
