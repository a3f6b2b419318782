// Version and product strings of wortsuche, shared by the resource script
// (wortsuche.rc) and any C++ code that wants to show them. Plain
// preprocessor macros only, so that the resource compiler can read it.
#ifndef WORTSUCHE_VERSION_H
#define WORTSUCHE_VERSION_H

#define WORTSUCHE_VERSION_MAJOR 1
#define WORTSUCHE_VERSION_MINOR 0
#define WORTSUCHE_VERSION_PATCH 0
#define WORTSUCHE_VERSION_BUILD 0

// Keep in step with the numbers above.
#define WORTSUCHE_VERSION_STRING "1.0.0.0"

#define WORTSUCHE_PRODUCT_NAME "wortsuche"
#define WORTSUCHE_FILE_DESCRIPTION "Wortsuche im String"
#define WORTSUCHE_EXE_NAME "wortsuche.exe"
#define WORTSUCHE_COMPANY_NAME "wortsuche"
#define WORTSUCHE_COPYRIGHT "Copyright (C) the wortsuche authors"

#endif
