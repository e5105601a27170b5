// The preprocessor helpers of the macro API, defined once: joining two tokens after expanding
// them, and the text of the expanded arguments.
#ifndef VARNO_TEST_DETAIL_PREPROCESSOR_HPP
#define VARNO_TEST_DETAIL_PREPROCESSOR_HPP

#define VARNO_TEST_PP_CAT_(a, b) a##b
#define VARNO_TEST_PP_CAT(a, b) VARNO_TEST_PP_CAT_(a, b)
#define VARNO_TEST_PP_STRINGIZE_(...) #__VA_ARGS__
#define VARNO_TEST_PP_STRINGIZE(...) VARNO_TEST_PP_STRINGIZE_(__VA_ARGS__)

#endif
