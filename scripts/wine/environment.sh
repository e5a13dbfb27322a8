# Sourced: wine_environment [CODE_PAGE] exports the Wine environment in which the project runs every Windows
# program here (the tests, the benchmarks, run.sh, screenshot.sh, the font mapping): 32-bit prefixes, no
# Wine debug output unless WINEDEBUG asks for it, no Mono or Gecko installer, and the locale from which
# Wine takes the ANSI code page asked for: 936 (the default, as on a Chinese Windows) from zh_CN.UTF-8,
# 1252 from C.UTF-8 (Wine 8). Any other code page: a message, and status 2.
wine_environment() {
  local locale
  case ${1:-936} in
    936) locale=zh_CN.UTF-8 ;;
    1252) locale=C.UTF-8 ;;
    *)
      echo "wine_environment: the code page is 936 or 1252, not $1" >&2
      return 2
      ;;
  esac
  export WINEARCH=win32
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export LANG=$locale LC_ALL=$locale
}
