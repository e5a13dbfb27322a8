#include "tests/support/windows/import_redirect.h"

#include <windows.h>

void RedirectImports(const ImportRedirect* redirects, int count) {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
       import->Name != 0; ++import) {
    for (auto* thunk = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
         thunk->u1.Function != 0; ++thunk) {
      for (int i = 0; i < count; ++i) {
        // Entries are matched by address, not by name. A function that is not found gives null,
        // which matches nothing because the walk stops at a zero entry, so its real pointer stays
        // unset.
        void* target =
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(redirects[i].dll), redirects[i].name));
        if (reinterpret_cast<void*>(thunk->u1.Function) != target) {
          continue;
        }
        *redirects[i].real = target;
        DWORD protection = 0;
        // The table's page may be read-only, so it is made writable for this one store and then
        // given its old protection back.
        VirtualProtect(&thunk->u1.Function, sizeof thunk->u1.Function, PAGE_READWRITE, &protection);
        thunk->u1.Function = reinterpret_cast<DWORD_PTR>(redirects[i].standIn);
        VirtualProtect(&thunk->u1.Function, sizeof thunk->u1.Function, protection, &protection);
      }
    }
  }
}
