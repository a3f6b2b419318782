# cmake -DTEMPLATE=page.html -DSCRIPT=program.js -DNAME=wortsuche -DOUTPUT=wortsuche.html -P Page.cmake
# Writes the program's page: the template with the program's script (its wasm inside) in
# place, one file that opens from the file system.
file(READ "${TEMPLATE}" page)
file(READ "${SCRIPT}" script)
# The script sits in a <script> element, which the first "</script" would end.
string(REPLACE "</script" "<\\/script" script "${script}")
string(REPLACE "@WORTSUCHE_PAGE_NAME@" "${NAME}" page "${page}")
string(REPLACE "@WORTSUCHE_PAGE_SCRIPT@" "${script}" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
