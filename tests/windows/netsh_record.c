/* A stand-in for netsh.exe: appends its command line (UTF-8) to the file
   named by NETSH_RECORD, or C:\netsh-calls.txt, and succeeds. The
   installer's firewall rules are recorded, not run. */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

int wmain(void) {
  const wchar_t* line = GetCommandLineW();
  wchar_t path[MAX_PATH] = L"C:\\netsh-calls.txt";
  GetEnvironmentVariableW(L"NETSH_RECORD", path, MAX_PATH);
  char utf8[8192];
  int n = WideCharToMultiByte(CP_UTF8, 0, line, -1, utf8, sizeof utf8, NULL, NULL);
  if (n <= 0) return 1;
  FILE* f = _wfopen(path, L"ab");
  if (!f) return 1;
  fprintf(f, "%s\n", utf8);
  fclose(f);
  return 0;
}
