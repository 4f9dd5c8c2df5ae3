# Run after a test program is linked: lists its tests and writes a ctest file with one test for
# each of its suites. A process start of a sanitizer build of a window program costs more than
# most of its tests, so a suite's tests share one process; each suite still runs on its own,
# and its results land in an XML file of its own that the CI summary counts.
#
# Variables: EXE, WORKDIR, PREFIX, FILTER (gtest filter of the listing: "-A.*:B.*" drops the
# suites A and B), XML_DIR, TIMEOUT, ENVIRONMENT (a ;-list), CTEST_FILE.
if(FILTER)
    set(filter_arg "--gtest_filter=${FILTER}")
endif()
execute_process(COMMAND "${EXE}" --gtest_list_tests ${filter_arg}
                WORKING_DIRECTORY "${WORKDIR}"
                OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors
                RESULT_VARIABLE listing_result TIMEOUT 120)
if(NOT listing_result EQUAL 0)
    file(REMOVE "${CTEST_FILE}")
    message(FATAL_ERROR "Listing the tests of ${EXE} failed (${listing_result}):\n"
                        "${listing}\n${listing_errors}")
endif()

# The negative part of the listing's filter still applies to every suite's run.
set(negative "")
if(FILTER MATCHES "-(.*)$")
    set(negative "-${CMAKE_MATCH_1}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(count 0)
foreach(line IN LISTS lines)
    # Suite lines start in the first column and end with a dot (a typed suite adds a comment).
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        set(suite "${CMAKE_MATCH_1}")
        set(name "${PREFIX}${suite}")
        # Two programs may hold suites of one name: the program's name keeps their files apart.
        get_filename_component(program "${EXE}" NAME)
        string(REPLACE "/" "_" xml_name "${program}.${name}")
        string(APPEND script
            "add_test([==[${name}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*${negative}]==]"
            " [==[--gtest_output=xml:${XML_DIR}/${xml_name}.xml]==])\n"
            "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==]"
            " TIMEOUT ${TIMEOUT}")
        if(ENVIRONMENT)
            string(APPEND script " ENVIRONMENT [==[${ENVIRONMENT}]==]")
        endif()
        string(APPEND script ")\n")
        math(EXPR count "${count} + 1")
    endif()
endforeach()
if(count EQUAL 0)
    message(FATAL_ERROR "${EXE} lists no test suites")
endif()
file(WRITE "${CTEST_FILE}" "${script}")
