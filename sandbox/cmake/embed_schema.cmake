# Turns schema.sql into a C++ source holding it as a string.
file(READ "${IN}" _sql)
file(WRITE "${OUT}" "// Generated from sandbox/schema.sql; do not edit.\n"
                    "namespace norvek::sandbox { extern const char* const kSchemaSql;\n"
                    "const char* const kSchemaSql = R\"NORVEKSQL(${_sql})NORVEKSQL\"; }\n")
