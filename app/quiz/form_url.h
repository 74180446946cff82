/*
 * The URL of a submitted form: how a page's form becomes a request to the
 * main window's router.
 *
 * The program's HTML window (my_html_window.h) builds it from the form's
 * values when a form is submitted: the action, then "?" and name=value
 * for every control in ascending byte order of the names, each name and
 * value passed through EncodeUrlComponent (quiz_url.h), joined by "&".  A
 * form without controls gives its action unchanged.
 */
#ifndef FORM_URL_H
#define FORM_URL_H

#include <map>
#include <string>

std::string MakeFormUrl(const std::map<std::string, std::string>& values,
                        const std::string& action);

#endif
