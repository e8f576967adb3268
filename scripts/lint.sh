#!/usr/bin/env bash
# Style gate: clang-format over our C++ and ESLint over the pages, their tests and tools.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
mapfile -t cxx < <(git ls-files -- '*.cpp' '*.hpp' '*.h' '*.c' ':!node_modules' ':!tests/shell/fixture*')
if ! clang-format --dry-run -Werror "${cxx[@]}"; then
  echo "lint: clang-format would change the files above (run clang-format -i on them)"
  status=1
fi
if ! npx --no-install eslint --max-warnings=0 .; then
  echo "lint: ESLint found the problems above"
  status=1
fi
[ "$status" -eq 0 ] && echo "lint: ${#cxx[@]} C++ files formatted, ESLint clean; 2 passed, 0 failed"
exit "$status"
