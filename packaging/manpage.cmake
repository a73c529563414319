# Copies manual page SOURCE to OUTPUT with the project's VERSION in its title line
# (.TH NAME SECTION DATE "Velnor <version>" ...), so that every page names the installed version.
file(READ ${SOURCE} page)
string(REGEX REPLACE "^(\\.TH [^\n]*\"Velnor )[^\"]*\"" "\\1${VERSION}\"" page "${page}")
file(WRITE ${OUTPUT} "${page}")
