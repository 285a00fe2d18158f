# Runs the configure's check of a front end's file names on DIR, as
# embed_frontend() does: cmake -DMODULE=<frontend_names.cmake> -DDIR=<dir> -P <this>
cmake_minimum_required(VERSION 3.25)  # the project's policies
include("${MODULE}")
file(GLOB_RECURSE inputs LIST_DIRECTORIES false "${DIR}/*")
kestrel_check_frontend_names("${DIR}" inputs)
