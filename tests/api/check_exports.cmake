# Fails unless the shared library LIB exports exactly the nine rorezide_
# functions, and the command PROGRAM, when given, exports nothing of the
# library and does not load it: it holds its own copy, built from the
# library's internals.
#   ELF (Linux): the dynamic symbol tables, read with nm (the linker's own
#   section markers aside). The program's may hold what the C++ runtime
#   puts there, but no rorezide_ name and no name the internal library
#   INTERNAL (the command's static copy) defines; OBJDUMP -p must show no
#   librorezide among the libraries it needs.
#   PE (a Windows DLL, LIB ending in .dll): the export table read with
#   OBJDUMP -p; the names must be undecorated. The DLL must also import from
#   Windows system DLLs only (KERNEL32 and the C runtime msvcrt), and so
#   must the program, whose export table must be empty.
cmake_minimum_required(VERSION 3.25)

set(expected rorezide_all rorezide_cleanup rorezide_every_n rorezide_init
    rorezide_last_error rorezide_page_count rorezide_pages rorezide_range
    rorezide_remove)
set(system_dlls kernel32.dll msvcrt.dll)

function(objdump_private file)
  if(NOT OBJDUMP)
    message(FATAL_ERROR "no objdump given (-DOBJDUMP=...)")
  endif()
  execute_process(COMMAND ${OBJDUMP} -p ${file} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p failed on ${file}")
  endif()
  string(REPLACE "\n" ";" lines "${out}")
  set(lines "${lines}" PARENT_SCOPE)
endfunction()

# The names of the export table's [Ordinal/Name Pointer] Table.
function(pe_exports file)
  objdump_private(${file})
  set(names "")
  set(in_table FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
      set(in_table TRUE)
    elseif(in_table AND line MATCHES "^[ \t]*\\[ *[0-9]+\\] (.+)$")
      list(APPEND names "${CMAKE_MATCH_1}")
    elseif(in_table)
      set(in_table FALSE)
    endif()
  endforeach()
  list(SORT names)
  set(found "${names}" PARENT_SCOPE)
endfunction()

# Fails when file imports from a DLL outside the allowed list.
function(check_pe_imports file)
  objdump_private(${file})
  set(dlls "")
  foreach(line IN LISTS lines)
    if(line MATCHES "DLL Name: (.+)$")
      string(TOLOWER "${CMAKE_MATCH_1}" dll)
      list(APPEND dlls ${dll})
      if(NOT dll IN_LIST ARGN)
        message(FATAL_ERROR "${file} imports from ${dll}; allowed: ${ARGN}")
      endif()
    endif()
  endforeach()
  if(NOT dlls)
    message(FATAL_ERROR "no import table read from ${file}")
  endif()
  message(STATUS "${file} imports from: ${dlls}")
endfunction()

# The names nm lists for file with the options given, but for the
# linker's own section markers; each without a symbol version.
function(nm_names file)
  find_program(NM nm REQUIRED)
  execute_process(COMMAND ${NM} ${ARGN} ${file} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${file}")
  endif()
  string(REPLACE "\n" ";" lines "${out}")
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES " [A-Za-z] ([^ @]+)[^ ]*$")
      set(sym "${CMAKE_MATCH_1}")
      if(NOT sym MATCHES "^(_init|_fini|_edata|_end|__bss_start)$")
        list(APPEND names "${sym}")
      endif()
    endif()
  endforeach()
  list(SORT names)
  set(names "${names}" PARENT_SCOPE)
endfunction()

# Fails when the command exports a name of the library or needs the shared
# library (ELF).
function(check_elf_program program internal)
  nm_names(${program} -D --defined-only)
  set(exported "${names}")
  set(library "")
  if(internal)
    nm_names(${internal} --defined-only --extern-only)
    set(library "${names}")
  endif()
  foreach(sym IN LISTS exported)
    if(sym MATCHES "^rorezide_" OR sym IN_LIST library)
      message(FATAL_ERROR "${program} exports ${sym} of the library")
    endif()
  endforeach()
  objdump_private(${program})
  foreach(line IN LISTS lines)
    if(line MATCHES "NEEDED +(.*librorezide.*)$")
      message(FATAL_ERROR "${program} needs ${CMAKE_MATCH_1}: it should hold its own copy")
    endif()
  endforeach()
  list(LENGTH library count)
  message(STATUS "${program} exports none of the ${count} names of ${internal}: ${exported}")
endfunction()

if(LIB MATCHES "\\.dll$")
  if(PROGRAM)
    pe_exports(${PROGRAM})
    if(found)
      message(FATAL_ERROR "${PROGRAM} exports: ${found}")
    endif()
    check_pe_imports(${PROGRAM} ${system_dlls})
  endif()
  pe_exports(${LIB})
  check_pe_imports(${LIB} ${system_dlls})
else()
  if(PROGRAM)
    check_elf_program(${PROGRAM} "${INTERNAL}")
  endif()
  nm_names(${LIB} -D --defined-only)
  set(found "${names}")
endif()
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exported: ${found}\nexpected: ${expected}")
endif()
message(STATUS "${LIB} exports: ${found}")
