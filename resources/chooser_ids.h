/* Resource and control ids of the font chooser: included by chooser.dlg and by the code. */
#ifndef DA3ZOR_CHOOSER_IDS_H
#define DA3ZOR_CHOOSER_IDS_H

#define IDD_CHOOSER 101
#define IDB_CHOOSER_ICONS 102

#define IDC_FAMILY_LABEL 1088
#define IDC_FAMILY_LIST 1136
#define IDC_STYLE_LABEL 1089
#define IDC_STYLE_LIST 1137
#define IDC_FORMAT_LABEL 1091
#define IDC_FORMAT_FILTER 1139
#define IDC_CLASS_LABEL 1094
#define IDC_CLASS_FILTER 1140
#define IDC_SAMPLE_LABEL 1001
#define IDC_SAMPLE 1000

#endif
