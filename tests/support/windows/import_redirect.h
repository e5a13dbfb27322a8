// Points this exe's own imports of system functions at stand-ins, so that a test sees, or decides, what
// the program's code gets from a call. Windows only.
#pragma once

struct ImportRedirect {
  const char* dll;
  const char* name;
  void** real;  // receives the system's function
  void* standIn;
};

// Rewrites the import address table of this exe wherever an entry holds one of the functions.
void RedirectImports(const ImportRedirect* redirects, int count);
