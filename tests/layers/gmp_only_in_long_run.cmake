# Fails when a source of the programs outside the engine's long-run folders
# (ntt, bignum, memory, newton) includes GMP.
file(GLOB_RECURSE sources RELATIVE ${TOP}
  ${TOP}/arith/*.cpp ${TOP}/arith/*.h ${TOP}/engine/*.cpp ${TOP}/engine/*.h
  ${TOP}/cli/*.cpp ${TOP}/cli/*.h ${TOP}/ui/*.cpp ${TOP}/ui/*.h)
set(offenders "")
foreach(source IN LISTS sources)
  if(source MATCHES "^engine/(ntt|bignum|memory|newton)/")
    continue()
  endif()
  file(STRINGS ${TOP}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](gmp|gmpxx|mpfr|flint/)")
  if(includes)
    list(APPEND offenders ${source})
  endif()
endforeach()
if(offenders)
  message(FATAL_ERROR "GMP included outside engine/{ntt,bignum,memory,newton}: ${offenders}")
endif()
message(STATUS "GMP is included only in engine/{ntt,bignum,memory,newton} (${CMAKE_CURRENT_LIST_FILE})")
