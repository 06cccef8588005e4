# Run by `cmake --install` and by cpack: makes the manual page for the prefix
# the files go under (CMAKE_INSTALL_PREFIX as the installation sees it: the
# build's own, --prefix's, or /usr for the Debian package) and installs it
# compressed, as manual pages are on Debian. The install rule sets
# QUORVEL_MAKE_DOCS, QUORVEL_DOCS_DIR, QUORVEL_MATLAB_DIR, QUORVEL_PYTHON_DIR
# and QUORVEL_MAN_DIR.

# Installations into different places may run at once from one build folder:
# each makes its page in a folder of its own.
string(SHA1 quorvel_destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(quorvel_page_dir "${QUORVEL_DOCS_DIR}/${quorvel_destination}")
file(REMOVE_RECURSE "${quorvel_page_dir}")
file(MAKE_DIRECTORY "${quorvel_page_dir}")
execute_process(
  COMMAND "${QUORVEL_MAKE_DOCS}" "${quorvel_page_dir}/quorvel.1" "${quorvel_page_dir}/completion"
          "${CMAKE_INSTALL_PREFIX}/${QUORVEL_MATLAB_DIR}" "${CMAKE_INSTALL_PREFIX}/${QUORVEL_PYTHON_DIR}"
  RESULT_VARIABLE quorvel_status)
if(NOT quorvel_status EQUAL 0)
  message(FATAL_ERROR "cannot make the manual page for ${CMAKE_INSTALL_PREFIX}: ${quorvel_status}")
endif()
execute_process(COMMAND gzip -9n "${quorvel_page_dir}/quorvel.1" RESULT_VARIABLE quorvel_status)
if(NOT quorvel_status EQUAL 0)
  message(FATAL_ERROR "cannot compress ${quorvel_page_dir}/quorvel.1: ${quorvel_status}")
endif()
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${QUORVEL_MAN_DIR}/man1" TYPE FILE
     FILES "${quorvel_page_dir}/quorvel.1.gz")
file(REMOVE_RECURSE "${quorvel_page_dir}")
